for i in range(20000):
    line = "row "
    line += str(i)
    for j in range(8):
        line += ","
        line += str((i * j) % 97)
        line += ":"
        line += "%.3g" % (((i + j) % 89) * 0.37)
    if i % 1000 == 0:
        print(line)
print(line)
