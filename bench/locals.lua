local function f(n) local a = n + 1; local b = a * 2; return a + b end
local s, k = 0, 0
while k < 200000 do s = f(k); k = k + 1 end
print(s)
