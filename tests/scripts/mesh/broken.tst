object 1 a
fail Cannot read this mesh.
