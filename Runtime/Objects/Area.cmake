# Objects' serialize operations run the serializers of the persistence area, which in turn
# builds on the object model: the two static libraries resolve each other.
target_link_libraries(${AREA_TARGET} PUBLIC OlvexPersistence)
