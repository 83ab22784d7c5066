local k, line = 0, ""
while k < 120000 do
  line = "item "
  line = line .. k
  line = line .. ": "
  line = line .. k * 3
  print(line)
  k = k + 1
end
