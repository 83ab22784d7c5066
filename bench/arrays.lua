local s = 0
for i = 0, 99999 do local v = {i, i + 1, i + 2}; s = s + v[3] - v[2] end
print(s)
