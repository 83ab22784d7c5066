local function f3(a, b, c) return a + b - c end
local function f4(a, b, c, d) return a * b + c - d end
local function f5(a, b, c, d, e) return a + b * c - d + e end
local function f6(a, b, c, d, e, f) return a - b + c * d - e + f end
local s = 0
for i = 0, 49999 do
  s = (s + f3(i, 1, 2) + f4(i, 2, 3, 4) + f5(i, 1, 2, 3, 4) + f6(i, 5, 4, 3, 2, 1)) % 1000003
end
print(s)
