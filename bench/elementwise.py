a = []
b = []
c = []
for i in range(1000):
    a.append(i)
    b.append(i % 7)
    c.append(0)
for r in range(200):
    for i in range(1000):
        c[i] = a[i] * b[i] + c[i]
print(c[999])
