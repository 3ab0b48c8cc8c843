#pragma once
// A small device data file: products that the identity matches by wildcard, by
// exact and by pattern revision, one of a class the program does not have, a
// radio base, and one hidden from the chooser.
inline constexpr char kSampleProducts[] = "10,Wildcard Scanner,QZ00001111,CDevice,Y,Y,Y,?\n"
                                          "11,Exact Scanner,QZ00001111,CImageDevice,N,N,y,1234\n"
                                          "12,Pattern Scanner,QZ00002222,CDevice,N,Y,N,12?4\n"
                                          "13,B Unknown Class,QZ00003333,CNoSuchDevice,N,N,Y,?\n"
                                          "14,A Radio Base,QZ00004444,CMatrixRFBaseDevice,Y,N,Y,?\n"
                                          // a blank Visible reads as empty
                                          "15,Hidden,QZ00005555,CDevice,N,N, ,?\n";
