k = 0
line = ""
while k < 120000:
    line = "item "
    line += str(k)
    line += ": "
    line += str(k * 3)
    print(line)
    k = k + 1
