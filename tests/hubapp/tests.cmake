# The hub's close during an upload once more under small and large socket buffers (the upload
# server's own cases: tests/hub/tests.cmake).
tamsel_gtest_socket_buffers(hubapp_tests "AppFixture.ClosingWhileAnIpadIsStillSendingIsBounded")
