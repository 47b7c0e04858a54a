# Observable values and the notification hub, designer events, animation events, the update manager.
target_sources(game_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AnimationEventReceiver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AnimationEventStateBehaviour.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CentralNotificationSystem.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CustomEvents.cpp
  ${CMAKE_CURRENT_LIST_DIR}/GameEventSO.cpp
  ${CMAKE_CURRENT_LIST_DIR}/UpdateManager.cpp
)
# The hub listens to the platform's low-memory notice, the state behaviour lives on animation
# controllers, CustomEvents reads trigger volumes.
target_link_libraries(game_core PUBLIC engine_device engine_anim engine_physics)
