class Counter:
    def __init__(self, start, step):
        self.total = start
        self.inc = step
        self.calls = 0
    def get(self):
        return self.total
    def setStep(self, s):
        self.inc = s
    def add(self, a, b):
        self.total = (self.total + a * self.inc + b) % 100003
        self.calls += 1
        return self.total
    def twice(self, a):
        self.add(a, 1)
        return self.add(a, 2)
c = Counter(1, 3)
d = Counter(7, 5)
s = 0
for i in range(100000):
    c.setStep(i % 7)
    s = (s + c.twice(i) + d.add(i, c.get()) + d.get()) % 1000003
print(s, c.calls, d.calls)
