// The shared library is assembled from the layer archives; this unit only
// gives the target a source of its own.
