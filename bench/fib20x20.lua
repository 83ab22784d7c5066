local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end
local k, s = 0, 0
while k < 20 do s = s + fib(20); k = k + 1 end
print(s)
