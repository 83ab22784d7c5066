a = []
x = 1
for i in range(2000):
    x = (x * 75 + 74) % 65537
    a.append(x)
for i in range(1, 2000):
    key = a[i]
    j = i - 1
    while j >= 0:
        if a[j] <= key:
            break
        a[j + 1] = a[j]
        j = j - 1
    a[j + 1] = key
print(a[0], a[999], a[1999])
