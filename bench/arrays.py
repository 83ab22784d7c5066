s = 0
for i in range(100000):
    v = [i, i + 1, i + 2]
    s = s + v[2] - v[1]
print(s)
