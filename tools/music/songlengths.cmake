# Writes the tune's entry in the form of the SID collections' Songlengths.md5: the MD5 of the
# whole file and each subtune's length, from the lengths quorel-render wrote.
# cmake -DSID=... -DLENGTHS="intro.length;music.length" -DOUT=... -P songlengths.cmake
file(MD5 "${SID}" md5)
set(times "")
foreach(length IN LISTS LENGTHS)
    file(READ "${length}" time)
    string(STRIP "${time}" time)
    list(APPEND times "${time}")
endforeach()
list(JOIN times " " times)
get_filename_component(name "${SID}" NAME)
file(WRITE "${OUT}.partial" "[Database]\n; /${name}\n${md5}=${times}\n")
file(RENAME "${OUT}.partial" "${OUT}")
