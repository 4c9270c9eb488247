#pragma once

#include <QString>

// The four clean-up rewrites. Each works on whatever text it is given; which part of a name
// that is, and when, is the pipeline's business.

// Every "_" becomes " ".
QString UnderscoresToSpaces(const QString& text);
// Every run of two or more "_" becomes one "_".
QString CollapseUnderscores(const QString& text);
// Every run of two or more " " becomes one " "; a leading or trailing run stays as one space.
QString CollapseSpaces(const QString& text);
// "[" and "{" become "(", "]" and "}" become ")", each where it stands, paired or not.
QString ChangeBrackets(const QString& text);
