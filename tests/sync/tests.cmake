# Fuzz target of the sync server's request parsing.
tamsel_fuzz(fuzz_sync_request sync_fuzz_replay.request ${CMAKE_CURRENT_LIST_DIR}/fuzz/fuzz_sync_request.cpp
  ${CMAKE_CURRENT_LIST_DIR}/fuzz_corpus/request tamsel_editor_sync)

# The sync server's cases with slow, stalled, trickling or vanishing peers and large files once
# more under small and large socket buffers.
tamsel_gtest_socket_buffers(sync_tests "SyncServerTest.LargeFileArrivesWhole:SyncServerTest.ManyClientsAtOnce:\
SyncServerTest.SlowReadersDoNotHoldUpOthers:SyncServerTest.TricklingPeerIsDroppedAfterTheRateWindow:\
SyncServerTest.ReplyArrivesWholeWhateverThePeerSendsAfterItsRequest:SyncServerTest.PeerThatGoesAwayDuringAFile:\
SyncServerTest.ShutdownWithHangingPeers:SyncServerTest.ServerObjectGoesAwayWhileAPeerHangs")
