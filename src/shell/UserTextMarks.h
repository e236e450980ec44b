#pragma once

// Marks for lupdate, which collects the user texts into the language files; they add no code.

// Names, inside a class, the context lupdate files the class's texts under: the one the translator
// looks in. Then the texts passed to LangText are collected.
#define TESSEL_USER_TEXTS(context)

// Marks an English text that reaches LangText later, from a table or a parameter.
#define USER_TEXT(english) english
