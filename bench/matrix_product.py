a = []
b = []
c = []
for i in range(60):
    row = []
    for j in range(60):
        row.append((i + j) % 7)
    a.append(row)
    row = []
    for j in range(60):
        row.append((i * j) % 5 - 2)
    b.append(row)
for i in range(60):
    row = []
    for j in range(60):
        s = 0
        for k in range(60):
            s = s + a[i][k] * b[k][j]
        row.append(s)
    c.append(row)
total = 0
for i in range(60):
    for j in range(60):
        total = total + c[i][j] * (i + 1)
print(total, c[59][59])
