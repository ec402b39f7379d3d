# cmake -DIN=... -DOUT=... -P StripComments.cmake
# Copies a script with its whole-line "%" comments emptied, so that the
# installed script carries no comments while its line numbers (which the
# debugger and the error messages show) stay those of the source.
file(READ ${IN} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REGEX REPLACE "\n[ \t]*%[^\n]*" "\n" text "\n${text}")
string(SUBSTRING "${text}" 1 -1 text)
file(WRITE ${OUT}.new "${text}")
file(RENAME ${OUT}.new ${OUT})
