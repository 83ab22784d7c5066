def f(n):
    a = n + 1
    b = a * 2
    return a + b
s = 0
k = 0
while k < 200000:
    s = f(k)
    k = k + 1
print(s)
