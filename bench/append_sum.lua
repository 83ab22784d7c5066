local a = {}
local i = 0
while i < 200000 do a[#a + 1] = i % 100; i = i + 1 end
local s = 0
i = 0
while i < 200000 do s = s + a[i + 1]; i = i + 1 end
print(s)
