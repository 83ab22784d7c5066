a = []
i = 0
while i < 200000:
    a.append(i % 100)
    i = i + 1
s = 0
i = 0
while i < 200000:
    s = s + a[i]
    i = i + 1
print(s)
