# SPDX-License-Identifier: MIT
# Hands a header's plain line comments to Doxygen as documentation comments: the block that
# opens the file describes the file, every other block what follows it. Comments at the end of a
# line are left as they are, and so is everything else.
BEGIN { state = "top" }
/SPDX-License-Identifier/ { print ""; next }
/^[ \t]*\/\// && !/^[ \t]*\/\/\// {
  line = $0
  sub(/\/\//, "///", line)
  if (state == "top") { print "/// \\file"; state = "file" }
  print line
  next
}
{
  if (state == "top" && $0 !~ /^[ \t]*$/) state = "body"
  if (state == "file") state = "body"
  print
}
