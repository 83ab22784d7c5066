s = 0
for k = 0, 19999 do
  i = k
  s = s + load("return i * 2 + 1")()
end
print(s)
