// Collections: sources in every respect but their identifier and class.
#include "collection.h"

#include <stdio.h>

Ccollection::Ccollection(char *pathP, Centity *rootP) : Csource(pathP, rootP) {}

void Ccollection::emit_id() const { printf("B%p", (const void *)this); }

void Ccollection::emit_instance() const { printf("$INSTANCE B%p B\n", (const void *)this); }
