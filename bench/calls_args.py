def f3(a, b, c):
    return a + b - c
def f4(a, b, c, d):
    return a * b + c - d
def f5(a, b, c, d, e):
    return a + b * c - d + e
def f6(a, b, c, d, e, f):
    return a - b + c * d - e + f
s = 0
for i in range(50000):
    s = (s + f3(i, 1, 2) + f4(i, 2, 3, 4) + f5(i, 1, 2, 3, 4) + f6(i, 5, 4, 3, 2, 1)) % 1000003
print(s)
