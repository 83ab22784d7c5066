local a, b, c = {}, {}, {}
for i = 0, 999 do a[i + 1] = i; b[i + 1] = i % 7; c[i + 1] = 0 end
for r = 0, 199 do for i = 1, 1000 do c[i] = a[i] * b[i] + c[i] end end
print(c[1000])
