def fib(n):
    return n if n < 2 else fib(n - 1) + fib(n - 2)
k = 0
s = 0
while k < 20:
    s = s + fib(20)
    k = k + 1
print(s)
