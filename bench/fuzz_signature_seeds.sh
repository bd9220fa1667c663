#!/usr/bin/env bash
# fuzz_signature_seeds.sh DIR: writes the seed corpus of fuzz_signature into
# DIR, one name a file: names of the forms GCC 12 writes (ABI tags,
# ref-qualifiers, inheriting constructors, thread_local wrappers,
# decltype(auto), long discriminators, dependent scopes, packs) and a few of
# every older kind.
set -euo pipefail
out=$1
mkdir -p "$out"
n=0
while read -r name; do
  n=$((n + 1))
  printf '%s' "$name" > "$out/seed$n"
done <<'NAMES'
_ZNK3Foo4nameB5cxx11Ev
_ZN3FooB3tagC2Ev
_ZN2ns3FooB3tag3barERKS0_
_ZN3foo3barB5cxx11IiEEvT_
_ZTV3FooB3tag
_ZThn8_N3Foo4nameB5cxx11Ev
_ZN3FoocvNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEB5cxx11Ev
_ZNKR3Foo3getERKS_
_ZNO3Foo4takeEv
_ZN1AIM3FooKFivREE1fEv
_ZN2ns1CIiECI2NS_1BIiEEEOS3_
_ZN1CCI51BEi
_ZTW3etl
_ZTHN2ns3etlE
_Z2tfIiEDcT_
_ZZ4manyvE1x__10_
_ZZN1AC4EvENKUlvE_clEv
_ZN1AD5Ev
_Z1fIJiEEvDpT_S1_
_Z1fIiEvPN1AIXsrSt7is_sameIT_iE5valueEE4typeES4_
_ZNSt6chrono13duration_castINS_8durationIlSt5ratioILl1ELl1000000000000000000EEEEjS3_EENSt9enable_ifIXsrNS_13__is_durationIT_EE5valueES7_E4typeERKNS1_IT0_T1_EE
_ZN3fmt2v98literalsli2_aEPKcm
_Z1fI1AEvDTptfp_L_ZN1A1gEvEE
_ZN9Cvariable6locateEPciP7CentityS2_
_ZStlsISt11char_traitsIcEERSt13basic_ostreamIcT_ES5_PKc
_ZZ4mainENKUlvE_clEv
_ZTC3foo0_3bar
_ZTv0_n24_N3foo3barEv
_ZGVZ4mainE1x
_Z1fIXcvi_EEEvv
NAMES
