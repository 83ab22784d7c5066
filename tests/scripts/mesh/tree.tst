note a tree of test objects
material 1 0 0
material 0 0 1 missing.png
material 0 1 0 missing.png
object 1 Big Box
cube 2 2 2
use 0 0 1 2 3 4 5 6 7 8 9 10 11
child 1
child 42
object 0 small one
cube 1 1 1 3 0 0
use 1 0 1 2 3 4 5
use 2 6 7 8 9 10 11
child 2
object 0 tip
cube 1 1 1 5 0 0
use 1 0 1 2 3 4 5 6 7 8 9 10 11
child 1
