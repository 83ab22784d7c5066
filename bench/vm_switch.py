code = [0, 100000, 1, 0, 2, 1000003, 3, 0, 4, 2, 5, 0]
pc = 0
acc = 0
n = 0
running = 1
steps = 0
while running:
    op = code[pc]
    arg = code[pc + 1]
    pc = pc + 2
    if op == 0:
        n = arg
    elif op == 1:
        acc = acc + n
    elif op == 2:
        acc = acc % arg
    elif op == 3:
        n = n - 1
    elif op == 4:
        if n != 0:
            pc = arg
    else:
        running = 0
    steps = steps + 1
print(acc, steps)
