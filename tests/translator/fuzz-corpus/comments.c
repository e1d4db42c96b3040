/* a block comment
 * over lines */
int a; // a line comment
int /* inside */ b;
/**/ int c;
// the end
