object 1 cube
cube 1 1 1
