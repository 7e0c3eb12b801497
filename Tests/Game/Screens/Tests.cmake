# The screens' scripts run on engine game objects with the toolkit's world: the scripting tests'
# engine start-up, the engine-object tests' fixture and the toolkit's clock and preferences.
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp")
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.cpp")
target_sources(${AREA_TEST_TARGET} PRIVATE "${CMAKE_SOURCE_DIR}/Tests/Game/UIToolkit/ToolkitTestSupport.cpp")
# The folders below are programs of their own, each with the screens' test world.
set(_screen_test_world
  "${CMAKE_SOURCE_DIR}/Tests/Runtime/Scripting/ScriptingTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Runtime/EngineAPI/Objects/EngineObjectTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Game/UIToolkit/ToolkitTestSupport.cpp"
  "${CMAKE_SOURCE_DIR}/Tests/Game/Screens/ScreensTestSupport.cpp")
# The table's widgets play sounds through recorders of their own and read the card rules' tables
# from the data writer's text, so they build a program of their own.
olvex_split_tests(TableWidgetTests Table EXTRA ${_screen_test_world})
if(TARGET TableWidgetTests)
  target_link_libraries(TableWidgetTests PRIVATE DataWriter)
endif()
# The rooms' screens against the loopback game server, in a program of their own.
olvex_split_tests(RoomScreenTests Rooms EXTRA ${_screen_test_world})
if(TARGET RoomScreenTests)
  target_link_libraries(RoomScreenTests PRIVATE LoopbackGameServer)
endif()
# The web screens run against the loopback server's web side over HTTPS, in a program of their own.
olvex_split_tests(WebScreenTests Web EXTRA ${_screen_test_world})
if(TARGET WebScreenTests)
  target_link_libraries(WebScreenTests PRIVATE LoopbackGameServer)
endif()
# The testers' overlays use the engine's legacy GUI text, whose classes join before the engine starts:
# a program of their own.
olvex_split_tests(OverlayTests Overlays EXTRA ${_screen_test_world})
# The shop's screens against the loopback game server and its web side, with the store stand-in:
# a program of their own.
olvex_split_tests(ShopScreenTests Shop EXTRA ${_screen_test_world})
if(TARGET ShopScreenTests)
  target_link_libraries(ShopScreenTests PRIVATE LoopbackGameServer)
endif()
# The lobby's screens against the loopback game server and its web side, in a program of their own.
olvex_split_tests(LobbyScreenTests Lobby EXTRA ${_screen_test_world})
if(TARGET LobbyScreenTests)
  target_link_libraries(LobbyScreenTests PRIVATE LoopbackGameServer)
endif()
# The account screens against the loopback game server and its web side, in a program of their own.
olvex_split_tests(AccountScreenTests Account EXTRA ${_screen_test_world})
if(TARGET AccountScreenTests)
  target_link_libraries(AccountScreenTests PRIVATE LoopbackGameServer)
endif()
# The lobby's account panels (bank, mail, rankings, the web service's panels) against the loopback
# game server and its web side, in a program of their own.
olvex_split_tests(BankScreenTests Bank EXTRA ${_screen_test_world})
if(TARGET BankScreenTests)
  target_link_libraries(BankScreenTests PRIVATE LoopbackGameServer)
endif()
