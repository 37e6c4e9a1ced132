# The rooms of src/ from the bottom up, each with the rooms it may use.
# A room may include and link only the rooms listed after its name here,
# and each of those must come earlier in the list: dependencies run one
# way. The build links the rooms' libraries from this list, and the
# include check (tests/check_room_includes.cmake) holds the sources to it.
set(QL_ROOMS ink document drawing editor tree index find app)
set(QL_ROOM_ink_USES "")
set(QL_ROOM_document_USES ink)
set(QL_ROOM_drawing_USES document ink)
set(QL_ROOM_editor_USES drawing document ink)
set(QL_ROOM_tree_USES document ink)
set(QL_ROOM_index_USES tree document ink)
set(QL_ROOM_find_USES editor index tree drawing document ink)
set(QL_ROOM_app_USES find editor index tree drawing document ink)
