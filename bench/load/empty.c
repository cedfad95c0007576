/* The start of a C program that does nothing: what loading the library is
   measured against. */
int main(void) { return 0; }
