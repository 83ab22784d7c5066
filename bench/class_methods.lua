local Counter = {}
Counter.__index = Counter
function Counter.new(start, step) return setmetatable({total = start, inc = step, calls = 0}, Counter) end
function Counter:get() return self.total end
function Counter:setStep(s) self.inc = s end
function Counter:add(a, b)
  self.total = (self.total + a * self.inc + b) % 100003
  self.calls = self.calls + 1
  return self.total
end
function Counter:twice(a)
  self:add(a, 1)
  return self:add(a, 2)
end
local c, d = Counter.new(1, 3), Counter.new(7, 5)
local s = 0
for i = 0, 99999 do
  c:setStep(i % 7)
  s = (s + c:twice(i) + d:add(i, c:get()) + d:get()) % 1000003
end
print(string.format("%d %d %d", s, c.calls, d.calls))
