s = 0
for i in range(20000):
    s = s + eval("i * 2 + 1")
print(s)
