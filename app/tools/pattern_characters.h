#pragma once

#include "core/text.h"

#include <QChar>

// Character classes of the regular expressions our file editors follow, with ECMAScript's
// meaning: \s is Unicode White_Space plus U+FEFF but without U+0085; \d and \w are ASCII only.
inline bool isPatternSpace(QChar c)
{
    return c.unicode() != 0x85 && isWhiteSpace(c.unicode());
}

inline bool isPatternDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

inline bool isPatternWordCharacter(QChar c)
{
    return isPatternDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}
