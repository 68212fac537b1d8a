// The program of a library's link check (velumin_link_check): it is linked and
// never run.
int main()
{
    return 0;
}
