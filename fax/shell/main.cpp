// Hands the process's arguments to FaxMain and returns its exit status.
int FaxMain(int argc, char** argv);

int main(int argc, char** argv)
{
    return FaxMain(argc, argv);
}
