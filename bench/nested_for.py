s = 0
for i in range(400):
    for j in range(400):
        s = s + i * j % 7
print(s)
