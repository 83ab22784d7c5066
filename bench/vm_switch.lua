local code = {0, 100000, 1, 0, 2, 1000003, 3, 0, 4, 2, 5, 0}
local pc, acc, n, running, steps = 0, 0, 0, true, 0
while running do
  local op, arg = code[pc + 1], code[pc + 2]
  pc = pc + 2
  if op == 0 then n = arg
  elseif op == 1 then acc = acc + n
  elseif op == 2 then acc = acc % arg
  elseif op == 3 then n = n - 1
  elseif op == 4 then if n ~= 0 then pc = arg end
  else running = false end
  steps = steps + 1
end
print(acc .. " " .. steps)
