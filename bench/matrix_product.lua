local a, b, c = {}, {}, {}
for i = 0, 59 do
  local ra, rb = {}, {}
  for j = 0, 59 do ra[j] = (i + j) % 7; rb[j] = (i * j) % 5 - 2 end
  a[i] = ra; b[i] = rb
end
for i = 0, 59 do
  local row = {}
  for j = 0, 59 do
    local s = 0
    for k = 0, 59 do s = s + a[i][k] * b[k][j] end
    row[j] = s
  end
  c[i] = row
end
local total = 0
for i = 0, 59 do for j = 0, 59 do total = total + c[i][j] * (i + 1) end end
print(total .. " " .. c[59][59])
