local function cross(p, q)
  return {p[2] * q[3] - p[3] * q[2], p[3] * q[1] - p[1] * q[3], p[1] * q[2] - p[2] * q[1]}
end
local function dot(p, q) return p[1] * q[1] + p[2] * q[2] + p[3] * q[3] end
local function norm(p) return math.sqrt(dot(p, p)) end
local a, b = {1, 2, 3}, {4, -5, 6}
local s, d = 0, 0
for i = 0, 49999 do
  a[1] = i % 11
  local v = cross(a, b)
  d = d + dot(v, a) + dot(a, b)
  s = s + norm(v)
end
print(string.format("%.3g %.3g", d, s))
