local line
for i = 0, 19999 do
  line = "row "
  line = line .. i
  for j = 0, 7 do
    line = line .. ","
    line = line .. ((i * j) % 97)
    line = line .. ":"
    line = line .. string.format("%.3g", ((i + j) % 89) * 0.37)
  end
  if i % 1000 == 0 then print(line) end
end
print(line)
