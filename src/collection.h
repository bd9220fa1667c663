// Pseudo-sources that gather the members without a home: ":globals:" for
// variables and ":library:" for functions; written as class B.
#ifndef QEL_COLLECTION_H
#define QEL_COLLECTION_H

#include "source.h"

class Ccollection : public Csource {
 public:
  Ccollection(char *pathP, Centity *rootP);
  void emit_id() const override;
  void emit_instance() const override;
};

#endif
