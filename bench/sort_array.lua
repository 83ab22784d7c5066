local a = {}
local x = 1
for i = 0, 1999 do x = (x * 75 + 74) % 65537; a[i] = x end
for i = 1, 1999 do
  local key = a[i]
  local j = i - 1
  while j >= 0 do
    if a[j] <= key then break end
    a[j + 1] = a[j]; j = j - 1
  end
  a[j + 1] = key
end
print(a[0] .. " " .. a[999] .. " " .. a[1999])
