// String and file routines shared by the front end and the book.
#pragma once

#include <cstdint>
#include <cstdio>
