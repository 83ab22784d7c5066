# Tests that draw lit scenes of a run through the GL driver run without the leak checker. The
# driver (Mesa, loaded and unloaded by the GL library) leaves two 56-byte blocks behind; by the
# time the checker reports them the driver is unloaded, so the report has no frame it could be
# told from our code by, and no suppression can name it. Read by CTest after the tests are found
# (a CTest script sets whole properties: each test's environment is given in full).
set_tests_properties(
  MainFrameDisplayTest.ExportVrmlWritesTheLastRunsWorldNamedAfterItsDocument
  RenderViewInteractionPixelTest.TheShadowCheckBoxLeavesTheShadowedFloorWithTheAmbientLightAlone
  PROPERTIES ENVIRONMENT ASAN_OPTIONS=detect_leaks=0)
set_tests_properties(
  MainFrameCommandsTest.ReplayCommandsFromTheMenuAndTheRenderFrameReachTheReplay
  PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=0")
